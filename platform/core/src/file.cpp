// File handles: CreateFile with dispositions, share modes and
// delete-on-close; positioned reads and writes; sizes, pointers and times.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <win/kio.h>

#include "kernel_internal.h"

namespace nv {
namespace {

// Opens paths, devices and the standard streams as handles over Linux descriptors, and serves
// reads, writes, seeks, sizes and times on them. CreateFile asks the registered device openers
// first, then sends other names to OpenFile, which opens the descriptor, checks it, takes a share
// claim and only then truncates and wraps it in a FileObject. Reads and writes of seekable files
// become a PositionedIo with an explicit offset, so the file pointer is pos_, guarded by mu_, and
// not the descriptor's own position. The last close removes a delete-on-close file and then drops
// the claim.
constexpr DWORD kReadRights = GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA | FILE_EXECUTE;
// Append-only access counts as a right to write; Positioned then forces such writes to the end of
// the file.
constexpr DWORD kWriteRights = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;

// A name without a slash lies in the current folder. For /x the slash at 0 is kept, since cutting
// there would leave an empty path.
std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// ENOENT names the missing part: the file, or a folder on the way to it.
DWORD MissingError(const std::string& path) {
  struct stat st;
  return stat(ParentOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

class FileObject;

// A read or write at a position of a regular file; always finishes at once.
class PositionedIo : public IoRequest {
 public:
  PositionedIo(FileObject* f, bool write, void* buf, DWORD count, uint64_t offset, bool eofIsError)
      : write_(write), buf_(static_cast<char*>(buf)), count_(count), offset_(offset), eofIsError_(eofIsError) {
    (void)f;
  }
  // Set after construction and before the request is submitted; at -1 a transfer fails with EBADF.
  int target = -1;
  bool Attempt(bool) override {
    // pread and pwrite may move less than asked, so the loop goes on from bytes. With count_ 0 it
    // does not run and the request succeeds with nothing moved. An error midway keeps the bytes
    // already counted next to the status.
    while (bytes < count_) {
      ssize_t n = write_ ? pwrite(target, buf_ + bytes, count_ - bytes, static_cast<off_t>(offset_ + bytes))
                         : pread(target, buf_ + bytes, count_ - bytes, static_cast<off_t>(offset_ + bytes));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        status = detail::ErrorFromErrno(errno);
        return true;
      }
      if (n == 0) break;  // end of file (reads only)
      bytes += static_cast<DWORD>(n);
    }
    // End of file is an error only for a read that got nothing though it asked for something: with
    // 10 bytes left and 100 asked, this read returns 10 and the next one ends here.
    if (!write_ && bytes == 0 && count_ > 0 && eofIsError_) status = ERROR_HANDLE_EOF;
    return true;
  }

 private:
  bool write_;
  char* buf_;
  DWORD count_;
  uint64_t offset_;
  bool eofIsError_;
};

// An open file with its own file pointer. dev_ and ino_ record which file was opened, since path_
// may later name another one, and claim_ holds the share claim until the last handle closes.
class FileObject : public IoObject {
 public:
  FileObject(int fd, DWORD access, DWORD flags, std::string path, bool seekable, struct stat st,
             std::unique_ptr<ShareClaim> claim)
      : IoObject(fd, access, flags),
        path_(std::move(path)),
        seekable_(seekable),
        dev_(st.st_dev),
        ino_(st.st_ino),
        claim_(std::move(claim)) {}

  // Pipes, terminals and the like have no positions, so their reads go to IoObject. A handle
  // opened with no rights at all still has an O_RDONLY descriptor, so the access check has to be
  // made here.
  BOOL Read(void* buffer, DWORD count, LPDWORD done, LPOVERLAPPED ov) override {
    if (!seekable_) return IoObject::Read(buffer, count, done, ov);
    if (!(access_ & kReadRights)) return detail::Fail(ERROR_ACCESS_DENIED);
    return Positioned(false, buffer, count, done, ov);
  }

  BOOL Write(const void* buffer, DWORD count, LPDWORD done, LPOVERLAPPED ov) override {
    if (!seekable_) return IoObject::Write(buffer, count, done, ov);
    if (!(access_ & kWriteRights)) return detail::Fail(ERROR_ACCESS_DENIED);
    return Positioned(true, const_cast<void*>(buffer), count, done, ov);
  }

  void OnLastHandleClosed() override {
    IoObject::OnLastHandleClosed();
    if (flags_ & FILE_FLAG_DELETE_ON_CLOSE) {
      // Only the file this handle opened: another may have taken its name.
      struct stat st;
      if (lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_) unlink(path_.c_str());
    }
    std::lock_guard<std::mutex> lock(mu_);
    claim_.reset();
  }

  bool Seekable() const { return seekable_; }
  const std::string& Path() const { return path_; }

  // The file pointer.
  std::mutex mu_;
  uint64_t pos_ = 0;

 private:
  BOOL Positioned(bool write, void* buffer, DWORD count, LPDWORD done, LPOVERLAPPED ov) {
    // Exactly FILE_APPEND_DATA among the write rights, without GENERIC_WRITE or FILE_WRITE_DATA,
    // means writes land at the end whatever the pointer or ov says.
    const bool appendOnly = write && (access_ & kWriteRights) == FILE_APPEND_DATA;
    // Without ov the lock is held from reading pos_ until it is moved, so two threads on one
    // handle cannot use the same offset. With ov the position comes from the caller and the
    // transfer runs unlocked.
    std::unique_lock<std::mutex> lock(mu_, std::defer_lock);
    uint64_t offset;
    if (ov) {
      offset = (static_cast<uint64_t>(ov->u.s.OffsetHigh) << 32) | ov->u.s.Offset;
    } else {
      lock.lock();
      offset = pos_;
    }
    if (appendOnly || (write && ov && offset == ~0ull)) {
      struct stat st;
      if (fstat(fd_, &st) != 0) return detail::FailErrno();
      offset = static_cast<uint64_t>(st.st_size);
    }
    // The last argument decides how end of file is reported: as an error for overlapped handles or
    // when ov is given, otherwise as success with 0 bytes.
    auto req = std::make_unique<PositionedIo>(this, write, buffer, count, offset, IsOverlapped() || ov);
    req->target = fd_;
    DWORD n = 0;
    BOOL ok = Submit(std::move(req), ov, &n);
    if (done) *done = n;
    // A handle not opened overlapped moves its pointer even when ov gave the offset: 100 bytes
    // read at 4096 leave pos_ at 4196.
    if (!IsOverlapped()) {
      if (!lock.owns_lock()) lock.lock();
      pos_ = offset + n;
    }
    return ok;
  }

  std::string path_;
  bool seekable_;
  dev_t dev_;
  ino_t ino_;
  std::unique_ptr<ShareClaim> claim_;
};

// This mutex and the list below are made on first use and never freed, so an opener can be
// registered from a static constructor, whatever the order of initialisation.
std::mutex& DeviceMu() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::vector<DeviceOpener>& Devices() {
  static auto* v = new std::vector<DeviceOpener>;
  return *v;
}

RefPtr<FileObject> FileOf(HANDLE h) { return LookupHandleAs<FileObject>(h); }

ULONGLONG ToU64(const FILETIME& ft) { return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

bool IsReadOnly(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0; }

HANDLE OpenFile(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const bool wantRead = (access & kReadRights) != 0;
  const bool wantWrite = (access & kWriteRights) != 0;
  // Truncating needs a write right; the call is refused before anything is opened.
  if (disposition == TRUNCATE_EXISTING && !wantWrite) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // O_NONBLOCK keeps the open of a FIFO from waiting for its other end, and O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  int mode = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  // With neither right the file is still opened O_RDONLY, which is enough for queries such as size
  // and times.
  mode |= wantWrite ? (wantRead ? O_RDWR : O_WRONLY) : O_RDONLY;
  mode_t perms = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

  int fd = -1;
  bool existed = false;
  // O_EXCL tells a new file from an existing one, at the price of a second open. The file may
  // vanish between the two, so the pair is tried up to 8 times; other failures leave the loop with
  // errno intact.
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    switch (disposition) {
      case CREATE_NEW:
        fd = open(path.c_str(), mode | O_CREAT | O_EXCL, perms);
        if (fd < 0 && errno == EEXIST) {
          SetLastError(ERROR_FILE_EXISTS);
          return INVALID_HANDLE_VALUE;
        }
        break;
      case CREATE_ALWAYS:
      case OPEN_ALWAYS:
        fd = open(path.c_str(), mode | O_CREAT | O_EXCL, perms);
        if (fd < 0 && errno == EEXIST) {
          existed = true;
          fd = open(path.c_str(), mode);
          if (fd < 0 && errno == ENOENT) continue;  // removed meanwhile: try again
        }
        break;
      default:
        existed = true;
        fd = open(path.c_str(), mode);
        break;
    }
    if (fd < 0) break;
  }
  if (fd < 0) {
    DWORD err = errno == ENOENT ? MissingError(path) : detail::ErrorFromErrno(errno);
    if (errno == EEXIST) err = ERROR_ACCESS_DENIED;
    SetLastError(err);
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    // Until the FileObject takes fd, a failing path has to close it, and the error is recorded
    // first because close may change errno.
    detail::FailErrno();
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  if (S_ISDIR(st.st_mode) && !(flags & FILE_FLAG_BACKUP_SEMANTICS)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // The read-only attribute refuses writing and truncation, whoever asks.
  if (existed && IsReadOnly(st) &&
      (wantWrite || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING ||
       (flags & FILE_FLAG_DELETE_ON_CLOSE))) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  DWORD claimAccess = access | ((flags & FILE_FLAG_DELETE_ON_CLOSE) ? DELETE : 0);
  DWORD err = 0;
  std::unique_ptr<ShareClaim> claim = detail::ClaimShare(st.st_dev, st.st_ino, claimAccess, share, &err);
  if (!claim) {
    close(fd);
    SetLastError(err ? err : ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  // Truncate only once the share modes allowed the open: a refused
  // CREATE_ALWAYS must not destroy the other handle's data.
  if (existed && S_ISREG(st.st_mode) && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)) {
    // CREATE_ALWAYS without a write right has an O_RDONLY descriptor, which ftruncate refuses, so
    // the file is truncated by path.
    int rc = wantWrite ? ftruncate(fd, 0) : truncate(path.c_str(), 0);
    if (rc != 0) {
      detail::FailErrno();
      close(fd);
      return INVALID_HANDLE_VALUE;
    }
  }
  // A file no other handle may open and that goes when this one closes
  // needs no name meanwhile: unlinked now, it is gone even when the process
  // is killed and never closes it.
  if ((flags & FILE_FLAG_DELETE_ON_CLOSE) && share == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
  const bool seekable = S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) || S_ISDIR(st.st_mode);
  // For these the flag was needed only during the open; pipes and other streams keep it.
  if (seekable) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  auto f = RefPtr<FileObject>::Adopt(new FileObject(fd, access, flags, path, seekable, st, std::move(claim)));
  HANDLE h = InsertHandle(f.Get());
  if (!h) return INVALID_HANDLE_VALUE;
  // Success also sets the last error: ERROR_ALREADY_EXISTS is how a caller of CREATE_ALWAYS or
  // OPEN_ALWAYS learns that the file was there before.
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                      : ERROR_SUCCESS);
  return h;
}

bool EqualNoCase(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

}  // namespace

void RegisterDeviceOpener(DeviceOpener opener) {
  std::lock_guard<std::mutex> lock(DeviceMu());
  Devices().push_back(opener);
}

}  // namespace nv

using namespace nv;

extern "C" HANDLE WINAPI CreateFile(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                    LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                    HANDLE) {
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const char* device = lpFileName;
  if (strncmp(device, "\\\\.\\", 4) == 0 || strncmp(device, "//./", 4) == 0) device += 4;
  // The list is copied so that openers run without DeviceMu; one of them may then call CreateFile
  // or register another opener.
  std::vector<DeviceOpener> openers;
  {
    std::lock_guard<std::mutex> lock(DeviceMu());
    openers = Devices();
  }
  for (DeviceOpener open : openers) {
    bool handled = false;
    HANDLE h = open(device, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes, &handled);
    // handled ends the search even when h is invalid, so an opener can refuse a name it owns.
    if (handled) return h;
  }
  // The caller's share mode and disposition are replaced: /dev/null already exists, so CREATE_NEW
  // would fail on it, and full sharing lets many handles be open at once.
  if (EqualNoCase(device, "NUL"))
    return OpenFile("/dev/null", dwDesiredAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    OPEN_EXISTING, dwFlagsAndAttributes);
  return OpenFile(MapPath(lpFileName), dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes);
}

namespace {

// Common part of both seek calls. The new position is checked before it is stored, so a failed
// move leaves pos_ alone; a position past the end is allowed.
BOOL MovePointer(HANDLE hFile, LONGLONG distance, DWORD method, uint64_t* result) {
  RefPtr<FileObject> f = FileOf(hFile);
  if (!f) return FALSE;
  if (!f->Seekable()) return detail::Fail(ERROR_INVALID_FUNCTION);
  std::lock_guard<std::mutex> lock(f->mu_);
  LONGLONG base;
  switch (method) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = static_cast<LONGLONG>(f->pos_); break;
    case FILE_END: {
      struct stat st;
      if (fstat(f->Fd(), &st) != 0) return detail::FailErrno();
      base = st.st_size;
      break;
    }
    default: return detail::Fail(ERROR_INVALID_PARAMETER);
  }
  LONGLONG target;
  // Base 10 and distance -20 give -10, which is refused; so is a sum beyond 63 bits.
  if (__builtin_add_overflow(base, distance, &target) || target < 0) return detail::Fail(ERROR_NEGATIVE_SEEK);
  f->pos_ = static_cast<uint64_t>(target);
  *result = f->pos_;
  return TRUE;
}

}  // namespace

extern "C" DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                       DWORD dwMoveMethod) {
  // The halves are joined as unsigned so that the low one does not spread its sign: high -1 and
  // low -16 (0xFFFFFFF0) make -16. Without the high part the low one is a signed distance by
  // itself.
  LONGLONG distance = lpDistanceToMoveHigh
                          ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*lpDistanceToMoveHigh))
                                                   << 32) |
                                                  static_cast<DWORD>(lDistanceToMove))
                          : lDistanceToMove;
  uint64_t pos = 0;
  if (!MovePointer(hFile, distance, dwMoveMethod, &pos)) return INVALID_SET_FILE_POINTER;
  if (lpDistanceToMoveHigh) {
    *lpDistanceToMoveHigh = static_cast<LONG>(pos >> 32);
  } else if (pos > 0xFFFFFFFFull) {
    // The caller cannot see the high part: refuse rather than report a wrong position.
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  SetLastError(NO_ERROR);  // 0xFFFFFFFF may be a real low part
  return static_cast<DWORD>(pos);
}

extern "C" BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                                        DWORD dwMoveMethod) {
  uint64_t pos = 0;
  if (!MovePointer(hFile, liDistanceToMove.QuadPart, dwMoveMethod, &pos)) return FALSE;
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = static_cast<LONGLONG>(pos);
  return TRUE;
}

extern "C" BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  RefPtr<IoObject> o = LookupHandleAs<IoObject>(hFile);
  if (!o) return FALSE;
  if (!lpFileSize) return detail::Fail(ERROR_INVALID_PARAMETER);
  struct stat st;
  if (fstat(o->Fd(), &st) != 0) return detail::FailErrno();
  // Pipes, devices and folders report 0 rather than an error.
  lpFileSize->QuadPart = S_ISREG(st.st_mode) ? st.st_size : 0;
  return TRUE;
}

extern "C" DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(hFile, &size)) return INVALID_FILE_SIZE;
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(size.QuadPart) >> 32);
  // A file of 4,294,967,295 bytes has a low part equal to INVALID_FILE_SIZE; the cleared last
  // error tells it from a failure.
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(size.QuadPart);
}

extern "C" BOOL WINAPI SetEndOfFile(HANDLE hFile) {
  RefPtr<FileObject> f = FileOf(hFile);
  if (!f) return FALSE;
  // FILE_APPEND_DATA alone is left out: it lets a handle add data but not cut the file.
  if (!(f->Access() & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA))) return detail::Fail(ERROR_ACCESS_DENIED);
  std::lock_guard<std::mutex> lock(f->mu_);
  // A pointer past the end makes the file longer, with zeros in the gap.
  if (ftruncate(f->Fd(), static_cast<off_t>(f->pos_)) != 0) return detail::FailErrno();
  return TRUE;
}

namespace {

// With fd >= 0 the open file itself is asked and path is ignored; otherwise path is looked up and
// links are followed. Each output may be null. On failure the outputs are zero and nothing is
// reported.
void StatTimes(int fd, const char* path, FILETIME* creation, FILETIME* access, FILETIME* write) {
  struct statx sx;
  int rc = fd >= 0 ? statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx)
                   : statx(AT_FDCWD, path, 0, STATX_BASIC_STATS | STATX_BTIME, &sx);
  if (rc != 0) {
    if (creation) *creation = FILETIME{0, 0};
    if (access) *access = FILETIME{0, 0};
    if (write) *write = FILETIME{0, 0};
    return;
  }
  FILETIME m = detail::FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  if (write) *write = m;
  if (access) *access = detail::FileTimeFromUnix(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  if (creation) {
    // Without a birth time the last write is the closest thing that stays put.
    *creation = (sx.stx_mask & STATX_BTIME) ? detail::FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : m;
  }
}

}  // namespace

namespace nv::detail {
void FileTimesOfPath(const char* path, FILETIME* creation, FILETIME* access, FILETIME* write) {
  StatTimes(-1, path, creation, access, write);
}
}  // namespace nv::detail

extern "C" BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                                   LPFILETIME lpLastWriteTime) {
  RefPtr<IoObject> o = LookupHandleAs<IoObject>(hFile);
  if (!o) return FALSE;
  StatTimes(o->Fd(), nullptr, lpCreationTime, lpLastAccessTime, lpLastWriteTime);
  return TRUE;
}

extern "C" BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                                   const FILETIME* lpLastWriteTime) {
  (void)lpCreationTime;  // the file system keeps its own birth time
  RefPtr<IoObject> o = LookupHandleAs<IoObject>(hFile);
  if (!o) return FALSE;
  if (!(o->Access() & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_ATTRIBUTES)))
    return detail::Fail(ERROR_ACCESS_DENIED);
  timespec ts[2];
  auto put = [](const FILETIME* ft, timespec* t) {
    // NULL, zero and all ones leave the time as it is.
    if (!ft || ToU64(*ft) == 0 || ToU64(*ft) == ~0ull) {
      t->tv_sec = 0;
      t->tv_nsec = UTIME_OMIT;
      return;
    }
    int64_t sec;
    long nsec;
    detail::UnixFromFileTime(*ft, &sec, &nsec);
    t->tv_sec = static_cast<time_t>(sec);
    t->tv_nsec = nsec;
  };
  // futimens takes the access time first and the write time second.
  put(lpLastAccessTime, &ts[0]);
  put(lpLastWriteTime, &ts[1]);
  if (futimens(o->Fd(), ts) != 0) return detail::FailErrno();
  return TRUE;
}

extern "C" BOOL WINAPI GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION info) {
  RefPtr<IoObject> o = LookupHandleAs<IoObject>(hFile);
  if (!o) return FALSE;
  if (!info) return detail::Fail(ERROR_INVALID_PARAMETER);
  struct stat st;
  if (fstat(o->Fd(), &st) != 0) return detail::FailErrno();
  *info = BY_HANDLE_FILE_INFORMATION{};
  info->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (IsReadOnly(st)) info->dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
  StatTimes(o->Fd(), nullptr, &info->ftCreationTime, &info->ftLastAccessTime, &info->ftLastWriteTime);
  // Volume number and file index come from device and inode, so hard links to one file report the
  // same values.
  info->dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
  info->nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
  info->nFileSizeLow = static_cast<DWORD>(st.st_size);
  info->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
  info->nFileIndexHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_ino) >> 32);
  info->nFileIndexLow = static_cast<DWORD>(st.st_ino);
  return TRUE;
}

extern "C" HANDLE WINAPI GetStdHandle(DWORD nStdHandle) {
  int fd;
  DWORD access;
  switch (nStdHandle) {
    case STD_INPUT_HANDLE: fd = 0; access = GENERIC_READ; break;
    case STD_OUTPUT_HANDLE: fd = 1; access = GENERIC_WRITE; break;
    case STD_ERROR_HANDLE: fd = 2; access = GENERIC_WRITE; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  // One handle per stream for the life of the process, sharing the process's
  // descriptor (closing it leaves the descriptor open).
  static std::mutex mu;
  static HANDLE handles[3];
  std::lock_guard<std::mutex> lock(mu);
  // A stream whose handle was closed gets a new one at the next call.
  if (!handles[fd] || !LookupHandle(handles[fd])) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return INVALID_HANDLE_VALUE;
    }
    auto o = RefPtr<IoObject>::Adopt(new IoObject(fd, access, 0, false));
    handles[fd] = InsertHandle(o.Get());
  }
  return handles[fd];
}
