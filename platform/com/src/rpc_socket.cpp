// Unix sockets of the object exporters and local servers.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/stat.h>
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
  std::string temp = path.substr(0, path.find_last_of('/') + 1) + ".t" + std::to_string(getpid()) + "-" +
                     std::to_string(counter.fetch_add(1));
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = strerror(errno);
    return -1;
  }
  SocketAddress a;
  unlink(temp.c_str());
  if (!a.Set(temp) || bind(fd, a.Ptr(), a.len) != 0 || listen(fd, 64) != 0 ||
      rename(temp.c_str(), path.c_str()) != 0) {
    if (error) *error = strerror(errno);
    close(fd);
    unlink(temp.c_str());
    return -1;
  }
  return fd;
}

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

ssize_t SocketSend(int fd, const void* p, size_t n, int flags) {
  return syscall(SYS_sendto, fd, p, n, flags, nullptr, 0);
}

ssize_t SocketRecv(int fd, void* p, size_t n, int flags) {
  return syscall(SYS_recvfrom, fd, p, n, flags, nullptr, nullptr);
}

bool SendAll(int fd, const void* p, size_t n) {
  auto* c = static_cast<const char*>(p);
  while (n > 0) {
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
    if (k == 0) return false;
    c += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

std::string ComDirectory() { return nv::SessionSubdirectory("com"); }

}  // namespace nv::com::detail
