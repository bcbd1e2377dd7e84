// The ipc module's test support (<win/mailslottest.h>): the count of
// datagrams the mailslot relay refused, which the module reports through its
// hook slot, filled when this library loads; and a relay port of the test
// program's own, whose meeting folder goes when the program ends.
#include <win/mailslottest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ipc_hooks.h"

namespace {

std::atomic<DWORD> g_refused{0};

void RelayRefused() { g_refused.fetch_add(1); }

constexpr NvIpcHooks kHooks{&RelayRefused};
[[maybe_unused]] const bool g_installed = (NvIpcHooksSlot.store(&kHooks, std::memory_order_release), true);

std::mutex g_foldersLock;
std::vector<std::string> g_folders;

// Only a folder the relay itself would use is touched (opened without
// following a link), and in it only the relay's links.
void RemoveFolders() {
  std::lock_guard<std::mutex> g(g_foldersLock);
  for (const std::string& folder : g_folders) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    DIR* d = nullptr;
    if (fstat(fd, &st) != 0 || !NvMailslotRelayFolderTrusted(st) || !(d = fdopendir(fd))) {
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
      if (pid > 0 && (pid == getpid() || (kill(pid, 0) != 0 && errno == ESRCH))) unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);            // closes fd
    rmdir(folder.c_str());  // only when empty
  }
}

}  // namespace

extern "C" DWORD WINAPI NvMailslotRelayRefused(void) { return g_refused.load(); }

extern "C" void WINAPI NvMailslotUseOwnPort(int port) {
  setenv("NORVALE_MAILSLOT_PORT", std::to_string(port).c_str(), 1);
  std::lock_guard<std::mutex> g(g_foldersLock);
  if (g_folders.empty()) std::atexit(RemoveFolders);
  g_folders.push_back(NvMailslotRelayFolderName(geteuid(), port));
}

