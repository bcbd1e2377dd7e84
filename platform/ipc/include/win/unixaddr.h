// The address of a Unix socket in the session directory (C++ only).
//
// sun_path holds about 100 bytes; a deeper session directory (test trees) is
// reached through a descriptor of the socket's folder instead, which lives as
// long as the address.
#pragma once
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

namespace nv::ipc {

struct UnixAddress {
  sockaddr_un addr{};
  socklen_t len = 0;
  int dirfd = -1;

  UnixAddress() = default;
  UnixAddress(const UnixAddress&) = delete;
  UnixAddress& operator=(const UnixAddress&) = delete;
  ~UnixAddress() {
    if (dirfd >= 0) close(dirfd);
  }

  // False (errno set) when the path cannot be addressed.
  bool Set(const std::string& path) {
    std::string use = path;
    if (path.size() >= sizeof addr.sun_path) {
      size_t slash = path.find_last_of('/');
      if (slash == std::string::npos) return false;
      dirfd = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (dirfd < 0) return false;
      use = "/proc/self/fd/" + std::to_string(dirfd) + path.substr(slash);
      if (use.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return false;
      }
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, use.c_str(), use.size() + 1);
    len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + use.size() + 1);
    return true;
  }
  sockaddr* Ptr() { return reinterpret_cast<sockaddr*>(&addr); }
};

}  // namespace nv::ipc
