// Test support of the mailslots: what the relay of this process refused, and
// a relay port of the test program's own. In the test library
// nvplatform_testing, which only tests and test kits link.
#pragma once
#include <win/mailslot.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
// Datagrams the relay of this process refused since it started (nobody
// allowed their sender).
NVAPI DWORD WINAPI NvMailslotRelayRefused(void);
}

namespace nv::test {

// Gives this program (and the processes it starts) a relay port of its own,
// NORVALE_MAILSLOT_PORT, so that its slots neither hear nor disturb those of
// a real session. The port's meeting folder in /tmp goes when the program
// ends: the entries of this process and of processes that are gone (a peer
// the test killed leaves its own), then the folder, unless a process that
// still runs has a slot there. Only a folder the relay itself would use is
// touched (this user's own, not a link, closed to others), and in it only
// the relay's links.
inline void UseMailslotPort(int port) {
  setenv("NORVALE_MAILSLOT_PORT", std::to_string(port).c_str(), 1);
  static std::mutex lock;
  static std::vector<std::string> folders;
  std::lock_guard<std::mutex> g(lock);
  if (folders.empty())
    std::atexit([] {
      std::lock_guard<std::mutex> g(lock);
      for (const std::string& folder : folders) {
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        DIR* d = nullptr;
        if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) || !(d = fdopendir(fd))) {
          close(fd);
          continue;
        }
        // Entries are "<slot>@<pid>.<n>", each a link to its slot's socket.
        while (dirent* e = readdir(d)) {
          const char* at = std::strrchr(e->d_name, '@');
          if (!at) continue;
          struct stat link;
          if (fstatat(dirfd(d), e->d_name, &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode)) continue;
          const pid_t pid = static_cast<pid_t>(std::atol(at + 1));
          if (pid > 0 && (pid == getpid() || (kill(pid, 0) != 0 && errno == ESRCH)))
            unlinkat(dirfd(d), e->d_name, 0);
        }
        closedir(d);            // closes fd
        rmdir(folder.c_str());  // only when empty
      }
    });
  folders.push_back("/tmp/norvale-" + std::to_string(geteuid()) + "-mailslot-" + std::to_string(port));
}

}  // namespace nv::test
