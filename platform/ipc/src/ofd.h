// Open-file-description locks on single bytes of a file: the means by which
// the processes of the session share named objects and share modes. The
// system drops them when the descriptor closes or the process dies.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace nv::ipc {

inline bool OfdLock(int fd, short type, off_t byte, bool wait) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  fl.l_pid = 0;
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

inline bool OfdUnlock(int fd, off_t byte) { return OfdLock(fd, F_UNLCK, byte, false); }

// True when another open file description holds a lock on the byte.
inline bool OfdHeld(int fd, off_t byte) {
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  fl.l_pid = 0;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

constexpr off_t kGuardByte = 0;  // held exclusively while a holder joins or leaves
constexpr off_t kLiveByte = 1;   // held shared by every holder

// Opens `path` (creating it when asked) and takes its guard byte, making sure
// that the file is still the one the name refers to (a last holder may have
// removed it meanwhile). Returns the descriptor, or -1 with errno set.
inline int OpenGuarded(const std::string& path, bool create) {
  for (int tries = 0; tries < 100; ++tries) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0) return -1;
    if (!OfdLock(fd, F_WRLCK, kGuardByte, true)) {
      int err = errno;
      close(fd);
      errno = err;
      return -1;
    }
    struct stat a, b;
    if (fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev)
      return fd;
    close(fd);
    if (!create) {
      errno = ENOENT;
      return -1;
    }
  }
  errno = EAGAIN;
  return -1;
}

// Leaves: drops this holder's locks and removes the file when no other holder
// is left. Closes fd.
inline void LeaveGuarded(int fd, const std::string& path, off_t firstByte, off_t lastByte) {
  OfdLock(fd, F_WRLCK, kGuardByte, true);
  for (off_t b = firstByte; b <= lastByte; ++b) OfdUnlock(fd, b);
  if (OfdLock(fd, F_WRLCK, kLiveByte, false)) unlink(path.c_str());
  close(fd);
}

}  // namespace nv::ipc
