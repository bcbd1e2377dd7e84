// Unix sockets of the object exporters and local servers.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <win/session.h>
#include <win/unixaddr.h>

#include "rpc.h"

namespace nv::com::detail {

using SocketAddress = nv::ipc::UnixAddress;

int ListenUnix(const std::string& path, std::string* error) {
  // Bound under a private name first and renamed into place when it listens,
  // so that a socket file others can see always has a listener behind it
  // (a refused connection then reliably means a dead owner).
  static std::atomic<unsigned> counter{0};
  // The private name lies in the same directory because rename does not work across file systems.
  // Process id and counter keep it apart from other processes and threads: "/d/srv" gives
  // "/d/.t42-0" for process 42. A path without a slash gives a name without a directory.
  std::string temp = path.substr(0, path.find_last_of('/') + 1) + ".t" + std::to_string(getpid()) + "-" +
                     std::to_string(counter.fetch_add(1));
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = strerror(errno);
    return -1;
  }
  SocketAddress a;
  // A file left by an earlier process with the same id would make bind fail.
  unlink(temp.c_str());
  // The rename comes last and replaces whatever stood at `path`.
  if (!a.Set(temp) || bind(fd, a.Ptr(), a.len) != 0 || listen(fd, 64) != 0 ||
      rename(temp.c_str(), path.c_str()) != 0) {
    // Read before close and unlink, which may change errno.
    if (error) *error = strerror(errno);
    close(fd);
    unlink(temp.c_str());
    return -1;
  }
  return fd;
}

// Returns -1 with errno telling why, so errno is put back after each close.
int ConnectUnix(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  SocketAddress a;
  if (!a.Set(path)) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  while (connect(fd, a.Ptr(), a.len) != 0) {
    if (errno == EINTR) continue;
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

// Goes to the kernel directly instead of through the C library's send; failure is still -1 with
// errno set.
ssize_t SocketSend(int fd, const void* p, size_t n, int flags) {
  return syscall(SYS_sendto, fd, p, n, flags, nullptr, 0);
}

ssize_t SocketRecv(int fd, void* p, size_t n, int flags) {
  return syscall(SYS_recvfrom, fd, p, n, flags, nullptr, nullptr);
}

// After false, part of the data may have gone out, so the stream cannot be used for another
// message.
bool SendAll(int fd, const void* p, size_t n) {
  auto* c = static_cast<const char*>(p);
  while (n > 0) {
    // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a SIGPIPE that would end
    // the process.
    ssize_t k = SocketSend(fd, c, n, MSG_NOSIGNAL);
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    c += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

bool RecvAll(int fd, void* p, size_t n) {
  auto* c = static_cast<char*>(p);
  while (n > 0) {
    ssize_t k = SocketRecv(fd, c, n, 0);
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // The peer closed its end before all n bytes came.
    if (k == 0) return false;
    c += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

std::string ComDirectory() { return nv::SessionSubdirectory("com"); }

// Needs n of at least 1, since on a stream the descriptor travels with data. passFd stays open
// here and remains the caller's.
bool SendAllWithFd(int fd, const void* p, size_t n, int passFd) {
  if (passFd < 0) return SendAll(fd, p, n);
  iovec iov{const_cast<void*>(p), n};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &passFd, sizeof(int));
  ssize_t k;
  do {
    k = sendmsg(fd, &msg, MSG_NOSIGNAL);
  } while (k < 0 && errno == EINTR);
  if (k <= 0) return false;
  // The descriptor went with the first byte; the rest follows plainly.
  return SendAll(fd, static_cast<const char*>(p) + k, n - static_cast<size_t>(k));
}

// Asks without waiting. A peer that only shut down its sending side counts as hung up too, and
// unread bytes may still wait in the socket.
bool PeerHungUp(int fd) {
  pollfd p{fd, POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL));
}

bool RecvAllWithFd(int fd, void* p, size_t n, int* passedFd) {
  *passedFd = -1;
  auto* c = static_cast<char*>(p);
  while (n > 0) {
    iovec iov{c, n};
    // Has room for more than the one expected descriptor, so that extra ones can be received and
    // closed below.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    // The descriptors arrive close-on-exec, so programs started meanwhile do not inherit them.
    ssize_t k = recvmsg(fd, &msg, MSG_CMSG_CLOEXEC);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    for (cmsghdr* h = CMSG_FIRSTHDR(&msg); h; h = CMSG_NXTHDR(&msg, h)) {
      if (h->cmsg_level != SOL_SOCKET || h->cmsg_type != SCM_RIGHTS) continue;
      // The header is taken off the length: on 64-bit Linux one descriptor gives (20 - 16) / 4 =
      // 1.
      const size_t count = (h->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (size_t i = 0; i < count; ++i) {
        int got;
        std::memcpy(&got, CMSG_DATA(h) + i * sizeof(int), sizeof got);
        // One descriptor is expected; any other is closed.
        if (*passedFd < 0) *passedFd = got;
        else close(got);
      }
    }
    c += k;
    n -= static_cast<size_t>(k);
  }
  // On success the caller owns *passedFd, which is -1 when none came. After a short read it is
  // closed here, so a failed call leaves nothing to clean up.
  if (n == 0) return true;
  if (*passedFd >= 0) close(*passedFd);
  *passedFd = -1;
  return false;
}

}  // namespace nv::com::detail
