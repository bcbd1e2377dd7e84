// The slot through which the platform's test library watches the mailslot
// relay of the process. A program leaves it empty. This header is seen only
// by the ipc module and the test library.
#pragma once
#include <win/types.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <string>

// The relay's meeting folder for a user and port, shared by every session of
// that user on this machine.
inline std::string NvMailslotRelayFolderName(uid_t uid, int port) {
  return "/tmp/norvale-" + std::to_string(uid) + "-mailslot-" + std::to_string(port);
}

// Whether a meeting folder (as stat found it, without following a link) is
// one the relay uses: a folder of this user's, closed to everyone else.
inline bool NvMailslotRelayFolderTrusted(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

struct NvIpcHooks {
  // The relay refused a datagram (nobody allowed its sender). Called on the
  // relay's thread.
  void (*relayRefused)();
};

// Empty in a program; the test library fills it when it loads.
NVAPI extern std::atomic<const NvIpcHooks*> NvIpcHooksSlot;
