// Share modes between the open file handles of the session's processes: a
// lock file per open file (device and inode) in <session>/share, where each
// handle holds shared locks on the bytes naming its access and what it
// denies. An open checks the opposite bytes while it holds the guard.
#include <cinttypes>
#include <cstdio>

#include <win/kernel.h>
#include <win/kshared.h>
#include <win/session.h>

#include "ofd.h"

namespace nv::ipc {
namespace {

// kGuardByte and kLiveByte (every holder) come first.
constexpr off_t kReadByte = 2, kWriteByte = 3, kDeleteByte = 4;
constexpr off_t kDenyReadByte = 5, kDenyWriteByte = 6, kDenyDeleteByte = 7;

constexpr DWORD kRead = GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | 0x0001 /*FILE_READ_DATA*/ | 0x0020 /*EXECUTE*/;
constexpr DWORD kWrite = GENERIC_WRITE | GENERIC_ALL | 0x0002 /*FILE_WRITE_DATA*/ | 0x0004 /*FILE_APPEND_DATA*/;
constexpr DWORD kDelete = DELETE | GENERIC_ALL;

std::string LockPath(const std::string& dir, uint64_t dev, uint64_t ino) {
  char name[64];
  snprintf(name, sizeof name, "/%" PRIx64 "-%" PRIx64, dev, ino);
  return dir + name;
}

class LockClaim : public ShareClaim {
 public:
  LockClaim(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~LockClaim() override { LeaveGuarded(fd_, path_, kLiveByte, kDenyDeleteByte); }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

std::unique_ptr<ShareClaim> ClaimShare(uint64_t dev, uint64_t ino, DWORD access, DWORD share, DWORD* error) {
  const bool r = access & kRead, w = access & kWrite, d = access & kDelete;
  // A handle without data access (attributes, times) takes no part in sharing.
  if (!r && !w && !d) return std::make_unique<ShareClaim>();
  std::string dir = SessionSubdirectory("share");
  // Without a session directory sharing cannot be checked; the open goes on.
  if (dir.empty()) return std::make_unique<ShareClaim>();
  std::string path = LockPath(dir, dev, ino);
  int fd = OpenGuarded(path, true);
  if (fd < 0) return std::make_unique<ShareClaim>();
  const bool conflict = (r && OfdHeld(fd, kDenyReadByte)) || (w && OfdHeld(fd, kDenyWriteByte)) ||
                        (d && OfdHeld(fd, kDenyDeleteByte)) ||
                        (!(share & 0x1 /*FILE_SHARE_READ*/) && OfdHeld(fd, kReadByte)) ||
                        (!(share & 0x2 /*FILE_SHARE_WRITE*/) && OfdHeld(fd, kWriteByte)) ||
                        (!(share & 0x4 /*FILE_SHARE_DELETE*/) && OfdHeld(fd, kDeleteByte));
  if (conflict) {
    LeaveGuarded(fd, path, kLiveByte, kDenyDeleteByte);
    *error = ERROR_SHARING_VIOLATION;
    return nullptr;
  }
  OfdLock(fd, F_RDLCK, kLiveByte, false);
  if (r) OfdLock(fd, F_RDLCK, kReadByte, false);
  if (w) OfdLock(fd, F_RDLCK, kWriteByte, false);
  if (d) OfdLock(fd, F_RDLCK, kDeleteByte, false);
  if (!(share & 0x1)) OfdLock(fd, F_RDLCK, kDenyReadByte, false);
  if (!(share & 0x2)) OfdLock(fd, F_RDLCK, kDenyWriteByte, false);
  if (!(share & 0x4)) OfdLock(fd, F_RDLCK, kDenyDeleteByte, false);
  OfdUnlock(fd, kGuardByte);
  return std::make_unique<LockClaim>(fd, std::move(path));
}

bool DeleteDenied(uint64_t dev, uint64_t ino) {
  std::string dir = SessionSubdirectory("share");
  if (dir.empty()) return false;
  int fd = open(LockPath(dir, dev, ino).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  bool denied = OfdHeld(fd, kDenyDeleteByte);
  close(fd);
  return denied;
}

}  // namespace nv::ipc
