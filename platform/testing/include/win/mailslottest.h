// Test support of the mailslots: what the relay of this process refused. In
// the test library nvplatform_testing, which only tests and test kits link.
#pragma once
#include <win/mailslot.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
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
// still runs has a slot there.
inline void UseMailslotPort(int port) {
  setenv("NORVALE_MAILSLOT_PORT", std::to_string(port).c_str(), 1);
  static std::mutex lock;
  static std::vector<std::string> folders;
  std::lock_guard<std::mutex> g(lock);
  if (folders.empty())
    std::atexit([] {
      std::lock_guard<std::mutex> g(lock);
      for (const std::string& folder : folders) {
        if (DIR* d = opendir(folder.c_str())) {
          // Entries are "<slot>@<pid>.<n>".
          while (dirent* e = readdir(d)) {
            const char* at = std::strrchr(e->d_name, '@');
            if (!at) continue;
            const pid_t pid = static_cast<pid_t>(std::atol(at + 1));
            if (pid > 0 && (pid == getpid() || (kill(pid, 0) != 0 && errno == ESRCH)))
              unlinkat(dirfd(d), e->d_name, 0);
          }
          closedir(d);
        }
        rmdir(folder.c_str());  // only when empty
      }
    });
  folders.push_back("/tmp/norvale-" + std::to_string(geteuid()) + "-mailslot-" + std::to_string(port));
}

}  // namespace nv::test
