/*
 * Keeps one last-error value per thread and turns errno values into Win32 codes for it. FailErrno
 * and Fail store a code and return FALSE, so a caller can record a failure and return in one
 * expression, and GetLastError then reads it back on the same thread. CopyOut stands apart: it
 * reports a short buffer by its return value and leaves the last error alone.
 */
#include <cerrno>
#include <cstring>

#include "kernel_internal.h"

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

extern "C" DWORD WINAPI GetLastError() { return t_lastError; }
extern "C" void WINAPI SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

namespace nv::detail {

// Several errno values share one code, so the mapping can't be reversed. A value without a case
// becomes ERROR_GEN_FAILURE.
DWORD ErrorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY: return ERROR_BUSY;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ESPIPE: return ERROR_SEEK;
    case EAGAIN: return ERROR_IO_PENDING;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case EIO: return ERROR_GEN_FAILURE;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case ECANCELED: return ERROR_OPERATION_ABORTED;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case ENXIO:
    case ENODEV: return ERROR_FILE_NOT_FOUND;
    default: return ERROR_GEN_FAILURE;
  }
}

BOOL FailErrno() {
  SetLastError(ErrorFromErrno(errno));
  return FALSE;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

DWORD CopyOut(const std::string& s, LPSTR buf, DWORD size) {
  // "abc" with size 4 fits and returns 3; with size 3 it returns 4 and writes nothing.
  if (s.size() + 1 > size || !buf) return static_cast<DWORD>(s.size() + 1);
  memcpy(buf, s.data(), s.size());
  buf[s.size()] = '\0';
  return static_cast<DWORD>(s.size());
}

}  // namespace nv::detail
